// The peers' own reading and writing of Tars records. It shares no code with the library, and accepts only what a
// correct writer produces: ascending tags, the narrowest form of each number, and nothing left over. Any thread.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace peers {

/// What a peer throws at bytes that break the protocol. It becomes a complaint and ends the link.
struct Malformed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Throws Malformed with the text unless the condition holds.
void Require(bool condition, const char* what);

class Record {
public:
    using Map = std::map<std::string, std::string>;

    /// Record().Int(1, 7).Text(2, "x").Nested() is 0A 10 07 26 01 78 0B.
    Record& Int(int tag, std::int64_t value);
    Record& Text(int tag, std::string_view text);
    /// An empty byte array is left out, unless it is forced in.
    Record& Bytes(int tag, std::string_view bytes, bool evenIfEmpty = false);
    Record& TextMap(int tag, Map map);
    Record& BytesMap(int tag, Map map);

    /// The fields alone, and the fields as one structure at tag 0.
    std::string Fields() const;
    std::string Nested() const;

    /// The layout has one letter for each tag from 0 on, and no other tag may occur:
    ///   - absent    i signed 32 bits    u unsigned 32 bits    l 64 bits    t text    b bytes    m map
    /// A capital letter marks a field that is left out exactly when it is 0 or empty.
    static Record ParseFields(std::string_view bytes, std::string_view layout);
    static Record ParseNested(std::string_view bytes, std::string_view layout);

    /// An absent field reads as 0 or empty.
    bool Has(int tag) const { return m_fields.count(tag) != 0; }
    std::int64_t IntAt(int tag) const { return At(tag).number; }
    /// A text or a byte array.
    const std::string& TextAt(int tag) const { return At(tag).text; }
    const Map& MapAt(int tag) const { return At(tag).map; }

private:
    enum class Kind { Int, Text, Bytes, TextMap, BytesMap };

    struct Field {
        Kind kind = Kind::Int;
        std::int64_t number = 0;
        std::string text;
        Map map;
    };

    class Reader;

    static void Write(std::string& out, int tag, const Field& field);
    const Field& At(int tag) const;
    void Check(std::string_view layout) const;

    std::map<int, Field> m_fields;
};

} // namespace peers
