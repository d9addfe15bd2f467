#include "session/Command.h"

#include <algorithm>

namespace {

bool IsChannel(int number)
{
    return number >= 0 && number <= kMaxChannel;
}

} // namespace

std::optional<std::uint64_t> Command::Uint64(const char* name) const
{
    const rapidjson::Value* member = JsonMember(m_document, name);
    if (!member || !member->IsUint64())
        return std::nullopt;
    return member->GetUint64();
}

std::optional<std::vector<int>> Command::Ints(const char* name) const
{
    const rapidjson::Value* member = JsonMember(m_document, name);
    if (!member || !member->IsArray())
        return std::nullopt;

    std::vector<int> numbers;
    for (const rapidjson::Value& element : member->GetArray()) {
        if (!element.IsInt())
            return std::nullopt;
        numbers.push_back(element.GetInt());
    }
    return numbers;
}

std::optional<int> Command::Channel() const
{
    const auto channel = Int("channel_id");
    return channel && IsChannel(*channel) ? channel : std::nullopt;
}

std::optional<std::vector<int>> Command::Channels() const
{
    auto channels = Ints("channels");
    if (channels && !std::all_of(channels->begin(), channels->end(), IsChannel))
        return std::nullopt;
    return channels;
}
