/*
 * Extends GoogleMock for the tests with a check of an exception's type and message, a comparison
 * of vectors by component and a readable vec3 in failure texts.
 */
#pragma once

#include <beamio/scanmech/vector_maths.hpp>

#include <gmock/gmock.h>

/// Expects `statement` to throw an `Exception` whose message matches `message`, a text or a matcher.
#define EXPECT_FAILURE(statement, Exception, message)                                                                  \
    EXPECT_THAT([&] { statement; }, ::testing::ThrowsMessage<Exception>(::testing::Matcher<std::string>(message)))

namespace beamio {

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// vec3.
inline void PrintTo(const vec3& v, std::ostream* out) { *out << '(' << v.x << ", " << v.y << ", " << v.z << ')'; }

} // namespace beamio

namespace beamio::test {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The tolerance holds for each component by itself, so the distance between the vectors may be up
// to 1.7 times as large.
inline auto is_near(const vec3& expected, double tolerance = 1e-12) {
    using ::testing::DoubleNear, ::testing::Field;
    return AllOf(Field("x", &vec3::x, DoubleNear(expected.x, tolerance)),
                 Field("y", &vec3::y, DoubleNear(expected.y, tolerance)),
                 Field("z", &vec3::z, DoubleNear(expected.z, tolerance)));
}

} // namespace beamio::test
