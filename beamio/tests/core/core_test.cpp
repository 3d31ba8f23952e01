#include <support/expect.hpp>

#include <beamio/core/exception.hpp>
#include <beamio/core/json.hpp>
#include <beamio/core/numbers.hpp>

#include <boost/property_tree/json_parser/error.hpp>

#include <cmath>
#include <regex>

namespace beamio::test {
namespace {

TEST(exception, names_the_build_and_the_place_unless_the_file_is_empty) {
    const std::regex form(R"(pathkit-\d+\.\d+\.\d+\.\d+_g[0-9a-f]+ : \w+_\w+_\w+ : beamio\\src\\pointcloud : 120 : x)");
    EXPECT_TRUE(std::regex_match(beamio_exception("x", R"(beamio\src\pointcloud)", 120).what(), form));
    EXPECT_STREQ(beamio_exception("x", "", 120).what(), "x");
}

TEST(numbers, integer_part_exists_exactly_where_it_fits) {
    EXPECT_EQ(integer_part<int32_t>(-2147483648.9), INT32_MIN);
    EXPECT_EQ(integer_part<int32_t>(2147483647.9), INT32_MAX);
    EXPECT_EQ(integer_part<uint16_t>(-0.9), 0);
    EXPECT_EQ(integer_part<int64_t>(-0x1p63), INT64_MIN);
    EXPECT_EQ(integer_part<uint64_t>(0x1p63), uint64_t{1} << 63);
    for (const double outside : {-2147483649.0, 2147483648.0, HUGE_VAL, -HUGE_VAL, double{not_a_number}})
        EXPECT_FALSE(integer_part<int32_t>(outside)) << outside;
    EXPECT_FALSE(integer_part<int64_t>(0x1p63));
    EXPECT_FALSE(integer_part<uint64_t>(0x1p64));
}

TEST(numbers, indices_stay_inside_their_table) {
    EXPECT_EQ(table_index(2.9, 3), 2u);
    EXPECT_EQ(interval_index(1.9, 3), 1u);
    EXPECT_FALSE(interval_index(2, 3));
    EXPECT_FALSE(interval_index(0, 0));
    for (const double outside : {-0.5, 3.0, 0x1p32, HUGE_VAL, double{not_a_number}})
        EXPECT_FALSE(table_index(outside, 3)) << outside;
}

TEST(json, nesting_is_limited_but_brackets_in_strings_do_not_count) {
    using boost::property_tree::json_parser::json_parser_error;
    const auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_EQ(parse_json(nested(100)).size(), 1u);
    EXPECT_FAILURE(parse_json(nested(101)), json_parser_error, HasSubstr("too deeply nested"));
    EXPECT_THROW(parse_json(R"(["\\", )" + nested(200'000) + "]"), json_parser_error);
    EXPECT_EQ(parse_json(R"({"a": "\")" + nested(200) + R"("})").get<std::string>("a"), '"' + nested(200));
}

TEST(json, numbers_read_as_the_writer_writes_them_also_when_not_finite) {
    using ::testing::NanSensitiveDoubleNear, ::testing::NanSensitiveFloatNear;
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const std::pair<const char*, double> texts[] = {{"0.10000000000000001", 0.1},
                                                    {"nan", not_a_number},
                                                    {"-nan", -not_a_number},
                                                    {"inf", infinity},
                                                    {"-inf", -infinity}};
    for (const auto& [text, number] : texts) {
        EXPECT_THAT(get_number<double>(ptree(text)), NanSensitiveDoubleNear(number, 0)) << text;
        EXPECT_THAT(get_number<float>(ptree(text)), NanSensitiveFloatNear(static_cast<float>(number), 0)) << text;
    }
    EXPECT_TRUE(std::signbit(get_number<double>(ptree("-nan"))));
    EXPECT_EQ(get_number<int32_t>(ptree("-7")), -7);
    for (const char* other : {"NaN", "+inf", "infinity", "nan(1)", "1.#INF", "x"})
        EXPECT_FAILURE(get_number<double>(ptree(other)), boost::property_tree::ptree_bad_data,
                       R"(conversion of data to type "d" failed)")
            << other;
    EXPECT_THROW(get_number<uint32_t>(ptree("inf")), boost::property_tree::ptree_bad_data);
}

} // namespace
} // namespace beamio::test
