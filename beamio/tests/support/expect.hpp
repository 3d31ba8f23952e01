#pragma once

#include <gmock/gmock.h>

/// Expects `statement` to throw an `Exception` whose message matches `message`, a text or a matcher.
#define EXPECT_FAILURE(statement, Exception, message)                                                                  \
    EXPECT_THAT([&] { statement; }, ::testing::ThrowsMessage<Exception>(::testing::Matcher<std::string>(message)))

namespace beamio::test {

using ::testing::_;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

} // namespace beamio::test
