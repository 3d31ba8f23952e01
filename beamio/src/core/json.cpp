#include <beamio/core/json.hpp>

#include <boost/property_tree/json_parser.hpp>

#include <limits>
#include <sstream>

namespace beamio {
namespace {

void check_depth(const std::string& text) {
    int depth = 0;
    unsigned long line = 1;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"')
            in_string = !in_string;
        else if (in_string)
            i += c == '\\' ? 1 : 0;
        else if (c == '\n')
            ++line;
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
        else if ((c == '[' || c == '{') && ++depth > max_json_depth)
            throw boost::property_tree::json_parser_error("too deeply nested", "", line);
    }
}

} // namespace

const ptree empty_ptree;

ptree parse_json(const std::string& text) {
    check_depth(text);
    std::istringstream in(text);
    ptree tree;
    boost::property_tree::read_json(in, tree);
    return tree;
}

std::optional<double> non_finite_number(const std::string& text) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // The sign of a NaN is kept, so that a value read and written again gives the same text.
    constexpr std::pair<const char*, double> texts[] = {
        {"nan", nan}, {"-nan", -nan}, {"inf", infinity}, {"-inf", -infinity}};
    for (const auto& [form, number] : texts)
        if (text == form)
            return number;
    return std::nullopt;
}

void print_json(std::ostream& out, const ptree& tree, bool pretty) {
    boost::property_tree::write_json(out, tree, pretty);
}

} // namespace beamio
