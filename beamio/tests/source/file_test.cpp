/*
 * Checks how a recording's name is split into URI parts and how a file source joins a recording
 * spread over several files into one byte stream. The fixture writes the parts into a temporary
 * folder; the tests open them mostly through basic_rconnection::create, then read, seek or stop.
 * Side files come first in the stream, then the recording and its numbered continuations. An empty
 * read means the end, so a failure has to surface as an exception.
 */
#include <support/expect.hpp>
#include <support/streams.hpp>

#include <beamio/source/file_rconnection.hpp>
#include <beamio/source/uri_parts.hpp>

namespace beamio::test {
namespace {

// A colon after a slash does not end a scheme, so "/data/a:b" is all path, and a question mark
// after the hash stays in the fragment, as "c?d" shows.
TEST(uri, splits_into_five_parts) {
    const std::pair<const char*, const char*> cases[] = {
        {"qstr://host:20001/command?x=1#top", "qstr|host:20001|/command|x=1|top"},
        {"file:/data/scan.kzp", "file||/data/scan.kzp||"},
        {R"(C:\data\scan.kzp)", R"(C||\data\scan.kzp||)"},
        {"/data/a:b", "||/data/a:b||"},
        {"qstr://", "qstr||||"},
        {"a?b#c?d", "||a|b|c?d"},
        {"a#c", "||a||c"},
        {"file:C:/data//x.kzp", "file|x.kzp|||"},
        {"", "||||"},
    };
    for (const auto& [uri, expected] : cases) {
        const uri_parts p(uri);
        EXPECT_EQ(p.scheme + '|' + p.authority + '|' + p.path + '|' + p.query + '|' + p.fragment, expected);
    }
}

struct file : ::testing::Test {
    /// A recording of "0123", "45", nothing and "6789".
    std::string write_parts() const {
        folder.write("scan.kzp_001", "45");
        folder.write("scan.kzp_002", "");
        folder.write("scan.kzp_003", "6789");
        return folder.write("scan.kzp", "0123");
    }

    temporary_folder folder;
};

TEST_F(file, delivers_side_files_then_all_continuations_and_then_ends_once) {
    // A text-mode read on Windows would alter "\r\n" and stop at 0x1A, so these bytes prove binary
    // reading.
    folder.write("common.kzo", "c\r\n");
    folder.write("scan.kzo", "s\x1A");
    const auto source = basic_rconnection::create(write_parts());
    EXPECT_EQ(source->id, folder / "scan");
    // 4 + 2 + 0 + 4 bytes: the size leaves out the 5 bytes of the side files, while tellg() counts
    // them and ends at 15.
    EXPECT_EQ(source->size, 10);
    // The literal is split because a \x escape swallows the hexadecimal digits that follow it.
    EXPECT_EQ(read_all(*source, 3), "c\r\ns\x1A"
                                    "0123456789");
    EXPECT_EQ(source->tellg(), 15);
    EXPECT_FAILURE(read_once(*source), std::runtime_error, "file_rconnection::more_input: Error reading from file!");
}

TEST_F(file, follows_a_recorder_that_is_still_writing) {
    std::ofstream recorder(folder / "scan.kzp", std::ios_base::binary);
    recorder << "01" << std::flush;
    const auto source = basic_rconnection::create("file:" + folder / "scan.kzp");
    EXPECT_EQ(read_once(*source), "01");
    // Both additions come after the first read, so neither the length nor the set of parts may be
    // final when the source is created.
    recorder << "23" << std::flush;
    folder.write("scan.kzp_001", "45");
    EXPECT_EQ(read_all(*source), "2345");
}

TEST_F(file, seeks_anywhere_also_after_the_end) {
    const auto source = basic_rconnection::create(write_parts());
    // The parts cover 0 to 3, 4 to 5 and 6 to 9, so the targets include the inside of a part,
    // starts of parts and the end itself.
    for (const int position : {7, 0, 4, 6, 10, 5})
        EXPECT_EQ(read_all(source->seekg(position)), &"0123456789"[position]);
    EXPECT_EQ(source->seekg(3).tellg(), 3);
    EXPECT_FAILURE(source->seekg(11), std::runtime_error, "trying to seek beyond eof");
    EXPECT_THROW(source->seekg(-1), std::runtime_error);
    // The refused seeks leave the position at 3. One byte of the first part remains there, and the
    // read does not run on into the next part.
    EXPECT_EQ(read_once(*source), "3");
}

TEST_F(file, counts_beyond_4_GiB) {
    constexpr int64_t far = int64_t{5} << 30;
    // Writing after a seek past the end gives a file of far + 3 bytes. The temporary stream closes
    // with the statement, before the source opens the file.
    std::ofstream(folder / "scan.kzp", std::ios_base::binary).seekp(far) << "end";
    folder.write("scan.kzp_001", "more");
    const auto source = basic_rconnection::create(folder / "scan.kzp");
    EXPECT_EQ(source->size, far + 7);
    EXPECT_EQ(read_all(source->seekg(far + 1)), "ndmore");
    EXPECT_EQ(source->tellg(), far + 7);
}

TEST_F(file, takes_names_in_the_narrow_encoding_of_the_platform) {
    const std::string name = folder / "caf" + "\xE9.kzp";
    std::ofstream(name.c_str()) << "data";
    EXPECT_EQ(read_all(*basic_rconnection::create(name)), "data");
}

TEST_F(file, never_takes_a_failure_for_the_end) {
    const std::string missing = folder / "missing.kzp";
    EXPECT_FAILURE(basic_rconnection::create(missing), std::runtime_error,
                   "Could not open \"" + missing + "\" for reading!");
    EXPECT_FAILURE(basic_rconnection::create("FILE:x"), std::runtime_error, "Could not open \"FILE:x\" for reading!");
    EXPECT_FAILURE(file_rconnection("qstr://x"), std::runtime_error, R"(Expected "file:" scheme, got "qstr:".)");

    const auto source = basic_rconnection::create(write_parts());
    // This part existed when the source was created, so its absence is an error, whereas a
    // continuation that was not there from the start just ends the recording.
    std::filesystem::remove(folder / "scan.kzp_003");
    EXPECT_FAILURE(read_all(*source), std::runtime_error,
                   "Could not open \"" + folder / "scan.kzp_003" + "\" for reading!");

    const auto stopped = basic_rconnection::create(folder / "scan.kzp");
    stopped->stop();
    EXPECT_FAILURE(read_once(*stopped), std::runtime_error, "file_rconnection::more_input: Operation canceled!");
}

#ifndef _WIN32 // where a folder does not open in the first place
TEST_F(file, reports_a_read_error) {
    const auto source = basic_rconnection::create(folder.write("scan.kzp", "0123"));
    std::filesystem::create_directory(folder / "scan.kzp_001");
    EXPECT_FAILURE(read_all(*source), std::runtime_error, "file_rconnection::more_input: Error reading from file!");
}
#endif

} // namespace
} // namespace beamio::test
