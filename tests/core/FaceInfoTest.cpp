#include "core/FaceInfo.h"

#include "platform/Clock.h"
#include "platform/File.h"
#include "runtime/Bytes.h"
#include "support/Hex.h"
#include "support/ScratchDirectory.h"

#include <gmock/gmock.h>

#include <map>

using testing::ElementsAre;
using testing::Pair;

namespace {

std::string Picture(std::string_view jpeg, std::string_view details = "")
{
    return ByteWriter().Little<std::uint32_t>(jpeg.size()).Zeros(96).Padded(details, 1100).Append(jpeg).Take();
}

/// The bytes with the 32-bit field at the offset changed.
std::string With(std::string bytes, std::size_t offset, std::uint32_t value)
{
    return bytes.replace(offset, 4, ByteWriter().Little<std::uint32_t>(value).Bytes());
}

std::string Blob(const std::string& stream, const std::string& group, const std::string& capture,
                 const std::string& points, std::uint32_t count = 1)
{
    ByteWriter writer;
    for (const std::string* block : {&stream, &group, &capture, &points})
        writer.Little<std::uint32_t>(block->size());
    return writer.Little<std::uint32_t>(count).Zeros(108).Take() + stream + group + capture + points;
}

const std::string kPicture = Picture("j");
const std::string kRectangle(16, '\1');
const std::string kWholeBlob = Blob(kPicture, kPicture, kPicture, kRectangle);

class FaceInfoTest : public testing::Test {
protected:
    void Parse(const std::string& blob, const char* deviceId = "A1") { ParseInto(m_directory / "", blob, deviceId); }

    void ParseInto(const std::string& picPath, const std::string& blob, const char* deviceId = "A1")
    {
        // A copy of the exact size, so that the sanitizer sees a read past its end.
        const std::vector<char> bytes(blob.begin(), blob.end());
        DvClient::ParseFaceInfo(deviceId, 2, picPath.c_str(), bytes.data(), static_cast<int>(bytes.size()), m_sink);
    }

    std::map<std::string, std::string> Files() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_directory.Path())) {
            if (entry.is_regular_file())
                files[entry.path().filename().string()] = ReadWholeFile(entry.path()).value_or("");
        }
        return files;
    }

    /// The kinds of the files written and of the events sent since the last call.
    std::string TakeOutcome()
    {
        std::string outcome;
        for (const auto& [name, jpeg] : Files()) {
            outcome += name.substr(name.rfind("_c", name.rfind('_') - 1) + 1) + " ";
            std::filesystem::remove(m_directory / name);
        }
        for (const std::string& event : std::exchange(m_events, {}))
            outcome += event.substr(14, event.find('_', 14) - 14) + " ";
        return outcome;
    }

    ScratchDirectory m_directory;
    std::vector<std::string> m_events;
    DvClient::FaceEventSink m_sink = [this](const std::string& json) { m_events.push_back(json); };
};

TEST_F(FaceInfoTest, WritesThreePicturesAndSendsThreeEvents)
{
    const std::string attributes = Hex("23000000 01000000 02000000 03000000 04000000 05000000 FFFFFFFF");
    const std::string blob = Hex("B4040000 B3040000 B2040000 21000000 02000000 C801") + std::string(106, 'r') +
                             Picture(Hex("FFD8 0A00")) + Picture("lib", "Ann \"A\"") + Picture("\r\n", attributes) +
                             Hex("01000000 02000000 03010000 04000100  FEFFFFFF 06000000 07000000 08000000  EE");
    const std::int64_t before = GetTimeMs();
    Parse(blob);

    ASSERT_EQ(Files().size(), 3u);
    const std::int64_t ms = std::stoll(Files().begin()->first.substr(5));
    EXPECT_TRUE(ms >= before && ms <= GetTimeMs());
    const std::string stem = "A1_2_" + std::to_string(ms);
    EXPECT_THAT(Files(),
                ElementsAre(Pair(stem + "_cap_capture.jpg", "\r\n"), Pair(stem + "_com_capture.jpg", Hex("FFD8 0A00")),
                            Pair(stem + "_com_lib.jpg", "lib")));
    EXPECT_THAT(
        m_events,
        ElementsAre(R"({"type":"face_compare_result","compare_lib_pic_name":")" + stem +
                        R"(_com_lib.jpg","compare_cap_pic_name":")" + stem +
                        R"(_com_capture.jpg","device_id":"A1","channel_id":2,"name":"Ann \"A\"","similarity":-56})",
                    R"({"type":"face_capture_attr","capture_pic_name":")" + stem +
                        R"(_cap_capture.jpg","device_id":"A1","channel_id":2,"age":35,"sex":1,"eyeocc":2,)"
                        R"("mouthocc":3,"headwear":4,"noseocc":5,"beard":-1})",
                    R"({"type":"face_framework_point","device_id":"A1","channel_id":2,"face_points_info":[)"
                    R"({"leftTopX":1,"leftTopY":2,"rightBotX":259,"rightBotY":65540},)"
                    R"({"leftTopX":-2,"leftTopY":6,"rightBotX":7,"rightBotY":8}]})"));
}

TEST_F(FaceInfoTest, SkipsEmptyAndMalformedBlocksAndKeepsTheRest)
{
    const std::string pair = "com_capture.jpg com_lib.jpg ";
    const std::string padding(1200, '\0');
    const struct {
        const char* what;
        std::string blob;
        std::string outcome;
    } cases[] = {
        {"all there", kWholeBlob, "cap_capture.jpg " + pair + "compare capture framework "},
        {"no stream picture", Blob(Picture("") + "x", kPicture, "", ""), "com_lib.jpg "},
        {"half a pair", Blob(kPicture, padding, "", kRectangle), "framework "},
        {"short blocks still count", Blob("a", padding, "bc", kRectangle), "framework "},
        {"no whole rectangle", Blob("", "", "", kRectangle.substr(1)), ""},
        {"no count", Blob("", "", "", kRectangle, 0), ""},
        {"picture past its block", Blob(With(kPicture, 0, 2), kPicture, "", kRectangle), "com_lib.jpg framework "},
        {"picture length wraps", Blob("", "", With(kPicture, 0, 0xFFFFFFFF), kRectangle), "framework "},
        {"endless name", Blob(kPicture, Picture("j", std::string(1100, 'n')), "", ""), "com_capture.jpg "},
        {"longest name", Blob(kPicture, Picture("j", std::string(1099, 'n')), "", ""), pair + "compare "},
        {"count past its block", Blob(kPicture, kPicture, "", kRectangle, 2) + kRectangle, pair + "compare "},
        {"count wraps", Blob("", "", "", kRectangle, 0x10000001), ""},
        {"blob cut short", kWholeBlob.substr(0, kWholeBlob.size() - 17), pair + "compare "},
        {"lengths wrap", With(With(Blob("", "", kPicture, kRectangle), 0, 0x80000000), 4, 0x80000000), ""},
        {"largest blob", Blob(std::string(0x17FFFF - 144, 'x'), "", "", kRectangle), "framework "},
        {"too large", Blob(std::string(0x180000 - 144, 'x'), "", "", kRectangle), ""},
        {"head alone", kWholeBlob.substr(0, 128), ""},
        {"head and a byte", kWholeBlob.substr(0, 129), ""},
    };
    for (const auto& [what, blob, outcome] : cases) {
        Parse(blob);
        EXPECT_EQ(TakeOutcome(), outcome) << what;
    }
}

TEST_F(FaceInfoTest, APictureThatCannotHaveItsFileTakesItsEventWithIt)
{
    std::filesystem::create_directory(m_directory / "sub");
    for (const char* deviceId : {"sub/A1", "sub\\A1", "sub/../A1"}) {
        Parse(kWholeBlob, deviceId);
        EXPECT_EQ(TakeOutcome(), "framework ") << deviceId;
    }

    ParseInto(m_directory / "missing/", kWholeBlob);
    EXPECT_EQ(TakeOutcome(), "framework ");

    // Of the three names only the shortest makes a path of 255 characters, and one more is too many for it too.
    std::string picPath = m_directory / "";
    picPath.resize(255 - ("A1_2_" + std::to_string(GetTimeMs()) + "_com_lib.jpg").size(), 'p');
    ParseInto(picPath, kWholeBlob);
    EXPECT_EQ(TakeOutcome(), "com_lib.jpg framework ");
    ParseInto(picPath + "p", kWholeBlob);
    EXPECT_EQ(TakeOutcome(), "framework ");
}

TEST_F(FaceInfoTest, RefusesMissingArguments)
{
    const std::string picPath = m_directory / "";
    const int length = static_cast<int>(kWholeBlob.size());
    DvClient::ParseFaceInfo(nullptr, 2, picPath.c_str(), kWholeBlob.data(), length, m_sink);
    DvClient::ParseFaceInfo("A1", 2, nullptr, kWholeBlob.data(), length, m_sink);
    DvClient::ParseFaceInfo("A1", 2, picPath.c_str(), nullptr, length, m_sink);
    DvClient::ParseFaceInfo("A1", 2, picPath.c_str(), kWholeBlob.data(), -1, m_sink);
    EXPECT_EQ(TakeOutcome(), "");
}

} // namespace
