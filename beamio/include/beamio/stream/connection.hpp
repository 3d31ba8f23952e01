#pragma once

#include <beamio/core/types.hpp>

#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace beamio {

/// A source or sink of bytes. One thread uses it at a time; only `cancel` and `stop` may come from another.
class basic_connection {
public:
    basic_connection();
    basic_connection(const basic_connection&) = delete;
    basic_connection& operator=(const basic_connection&) = delete;
    virtual ~basic_connection() = default;

    virtual void open() {}
    virtual void close() {}
    /// Makes the reading fail.
    virtual void cancel() {}

    /// "UNNAMED_" and the UTC time of construction, until the connection learns a better name.
    std::string id;
    /// The source had nothing more when it was last asked.
    bool eof = false;
};

class basic_rconnection : public std::enable_shared_from_this<basic_rconnection>, public virtual basic_connection {
public:
    /// Makes the connection for a "file", "qstr" or "qdgm" URI; anything else is taken for a file's path. A file is
    /// opened here, a network connection by `open`. `continuation` is what `continuation()` of an earlier one gave.
    /// Hold the result in a std::shared_ptr before the first `read`: the header override of a file with a side file
    /// needs one, and fails with std::bad_weak_ptr otherwise.
    static std::unique_ptr<basic_rconnection> create(const std::string& uri, const std::string& continuation = {},
                                                     const std::string& override_text = {});

    /// With override text, `read` passes each header section through `replace_parameters`, and the connection must be
    /// held by a shared pointer.
    explicit basic_rconnection(std::string override_text = {}) : override_text(std::move(override_text)) {}

    void set_override_text(std::string text) { override_text = std::move(text); }

    /// Delivers up to `length` bytes and returns their number; 0 is the end of the input.
    /// A failed override is reported by the call after the one that delivers the bytes before it.
    size_t read(char* buffer, size_t length);

    /// The number of bytes that `read` has delivered, those it delivered to the override filter included.
    virtual int64_t tellg() const { return position; }
    virtual basic_rconnection& seekg(int64_t target);
    /// What a later connection needs to resume this transfer; empty for a source that cannot resume.
    virtual std::string continuation() const { return {}; }
    /// Asks the input to end.
    virtual void stop() {}

    /// The length of a seekable stream, else 0.
    int64_t size = 0;
    /// What the last `more_input` returned.
    size_t gcount = 0;

protected:
    /// Reads between 1 and `length` raw bytes, or returns 0 at the end of the input.
    virtual size_t more_input(char* buffer, size_t length) = 0;

    /// For `seekg`: forgets all that was read ahead.
    void restart_at(int64_t target);

    std::string override_text;

private:
    /// The search for the start of a `header` packet among the delivered bytes.
    struct header_scan {
        uint32_t word = 0;
        int word_bytes = 0;
        bool expect_escape = true;

        /// Whether `byte` is the last of such a start.
        bool completes_start(char byte);
    };

    size_t next_bytes(char* buffer, size_t length);
    size_t override_header(const char* buffer, size_t count);
    void run_filter();

    int64_t position = 0;
    std::deque<char> pushback;
    header_scan scan;
    /// While set, `read` serves the filter and does not scan. A failed run leaves it set, so that the section that
    /// failed, still queued, does not start the filter again.
    bool in_replacement = false;
    /// The filter met the end of the source; the next `read` that finds the queue empty returns 0 for it.
    bool filter_met_end = false;
    /// The failure of the last run of the filter, for the next `read` to throw.
    std::exception_ptr filter_failure;
};

class basic_wconnection : public virtual basic_connection {
public:
    /// Takes up to `length` bytes and returns how many.
    virtual size_t write(const char* bytes, size_t length) = 0;

    void write_all(const char* bytes, size_t length);
};

/// Appends to a vector, which must outlive it.
class mem_wconnection : public basic_wconnection {
public:
    explicit mem_wconnection(std::vector<char>& memory) : memory(memory) {}

    size_t write(const char* bytes, size_t length) override;

private:
    std::vector<char>& memory;
};

} // namespace beamio
