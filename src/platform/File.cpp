#include "platform/File.h"

#include "platform/NativeFile.h"

#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path)
{
    const std::unique_ptr<std::FILE, FileCloser> file(OpenToRead(path));
    if (!file)
        return std::nullopt;
    std::string bytes;
    char piece[4096];
    while (const std::size_t count = std::fread(piece, 1, sizeof piece, file.get()))
        bytes.append(piece, count);
    return bytes;
}

WriteOutcome WriteWholeFile(const std::string& path, std::string_view bytes)
{
    std::FILE* file = OpenToReplace(path);
    if (!file)
        return WriteOutcome::OpenFailed;
    const bool taken = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // A full disk may show only when the last buffer goes out.
    if (std::fclose(file) == 0 && taken)
        return WriteOutcome::Written;
    std::remove(path.c_str());
    return WriteOutcome::WriteFailed;
}
