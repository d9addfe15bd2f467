// A face blob. Every event must be well-formed JSON.
#include "Fuzz.h"

#include "core/FaceInfo.h"
#include "runtime/Bytes.h"
#include "signalling/Json.h"
#include "support/ScratchDirectory.h"

std::vector<std::string> FuzzSeeds()
{
    // A header of six little-endian words and 104 zeros comes to 128 bytes; one section for each
    // non-zero length and 32 zeros follow. A section takes 4 + 96 + 1100 + 4 = 1204 bytes, the
    // length that the seeds declare, so a change to its layout must change that number too.
    const auto blob = [](std::uint32_t pair, std::uint32_t capture) {
        ByteWriter writer;
        for (const std::uint32_t field : {pair, pair, capture, 32u, 2u, 80u})
            writer.Little<std::uint32_t>(field);
        writer.Zeros(104);
        for (const std::uint32_t length : {pair, pair, capture}) {
            if (length > 0)
                writer.Little<std::uint32_t>(4).Zeros(96).Padded("name", 1100).Append("jpeg");
        }
        return writer.Zeros(32).Take();
    };
    return {blob(1204, 1204), blob(0, 1204), blob(0, 0)};
}

void FuzzOne(std::string_view input)
{
    // One directory serves every input, so the loop at the end empties it for the next.
    static const ScratchDirectory directory;
    const auto check = [](const std::string& json) {
        rapidjson::Document event;
        Require(ParseJson(json, event) && JsonString(event, "type"));
    };
    DvClient::ParseFaceInfo("A1", 2, (directory / "").c_str(), input.data(), static_cast<int>(input.size()), check);
    for (const auto& picture : std::filesystem::directory_iterator(directory.Path()))
        std::filesystem::remove(picture);
}
