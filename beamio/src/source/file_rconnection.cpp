#include <beamio/source/file_rconnection.hpp>

#include <beamio/source/uri_parts.hpp>

#include <boost/format.hpp>

#include <filesystem>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#endif

namespace beamio {
namespace {

constexpr std::string_view scheme_prefix = "file:";
constexpr size_t main_buffer_size = 0x40000;
constexpr const char* read_error = "file_rconnection::more_input: Error reading from file!";

std::filesystem::path native_path(const std::string& name) {
#ifdef _WIN32
    // Narrow names are in the ANSI code page, but MinGW's path would take them for UTF-8.
    std::wstring wide(name.size(), L'\0');
    const auto length = static_cast<int>(name.size());
    wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, name.data(), length, wide.data(), length)));
    return wide;
#else
    return name;
#endif
}

bool open_file(std::ifstream& file, const std::string& name) {
    file.open(native_path(name), std::ios_base::binary);
    return file.is_open();
}

std::runtime_error could_not_open(const std::string& name) {
    return std::runtime_error("Could not open \"" + name + "\" for reading!");
}

/// 0 only at the file's end.
size_t read_some(std::ifstream& file, char* buffer, size_t length) {
    // The file may have grown since. Some C libraries look again only after a seek.
    if (file.eof()) {
        file.clear();
        file.rdbuf()->pubseekoff(0, std::ios_base::cur);
    }
    if (file.read(buffer, static_cast<std::streamsize>(length)).bad())
        throw std::runtime_error(read_error);
    return static_cast<size_t>(file.gcount());
}

} // namespace

file_rconnection::file_rconnection(const std::string& uri, const std::string&, const std::string& override_text)
    : basic_rconnection(override_text), main_buffer(main_buffer_size) {
    if (!uri.starts_with(scheme_prefix))
        throw std::runtime_error(R"(Expected "file:" scheme, got ")" + uri_parts(uri).scheme + R"(:".)");
    path = uri.substr(scheme_prefix.size());
    id = path.substr(0, path.rfind('.'));

    if (override_text.empty())
        load_override_text();
    const std::string directory = id.substr(0, id.find_last_of("/\\") + 1);
    open_file(common_side, directory + "common.kzo");
    open_file(stem_side, id + ".kzo");
    if (!open_part(0))
        throw could_not_open(path);
    do {
        part_sizes.push_back(static_cast<int64_t>(file_size(native_path(part_name(part_sizes.size())))));
        size += part_sizes.back();
    } while (exists(native_path(part_name(part_sizes.size()))));
}

void file_rconnection::load_override_text() {
    std::ifstream file;
    if (!open_file(file, id + ".qzv") && !open_file(file, id + ".override.qzv"))
        return;
    std::string text;
    char block[4096];
    while (const size_t count = read_some(file, block, sizeof block))
        text.append(block, count);
    set_override_text(std::move(text));
}

std::string file_rconnection::part_name(size_t index) const {
    return index == 0 ? path : path + (boost::format("_%03d") % index).str();
}

/// Returns false when the recording has no such part; one that it had at first must still open.
bool file_rconnection::open_part(size_t index) {
    main.close();
    main.rdbuf()->pubsetbuf(main_buffer.data(), std::ssize(main_buffer));
    part = index;
    if (!open_file(main, part_name(index)) && index < part_sizes.size())
        throw could_not_open(part_name(index));
    return main.is_open();
}

size_t file_rconnection::more_input(char* buffer, size_t length) {
    if (stop_requested)
        throw std::runtime_error("file_rconnection::more_input: Operation canceled!");
    for (std::ifstream* side : {&common_side, &stem_side}) {
        if (!side->is_open())
            continue;
        if (const size_t count = read_some(*side, buffer, length))
            return count;
        side->close();
    }
    if (!main.is_open())
        throw std::runtime_error(read_error);
    do {
        if (const size_t count = read_some(main, buffer, length))
            return count;
    } while (open_part(part + 1));
    return 0;
}

basic_rconnection& file_rconnection::seekg(int64_t target) {
    if (target < 0)
        throw std::runtime_error("trying to seek before the start");
    if (target > size)
        throw std::runtime_error("trying to seek beyond eof");
    size_t index = 0;
    int64_t offset = target;
    while (offset > part_sizes[index])
        offset -= part_sizes[index++];
    if (index != part || !main.is_open())
        open_part(index);
    main.clear();
    if (!main.seekg(offset))
        throw std::runtime_error(read_error);
    restart_at(target);
    return *this;
}

} // namespace beamio
