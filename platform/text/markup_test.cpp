/*
 * Runs one input through both quote modes, so the expected texts differ in the quotes alone; the
 * non-ASCII characters must come out untouched.
 */
#include "platform/text/markup.h"

#include <gtest/gtest.h>

namespace platform::text {
namespace {

TEST(EscapeMarkupTest, EscapesWhatWouldEndAnElementAndQuotesOnlyWhenAsked) {
  const std::string_view input = "R&D <\"x\" 'y'> 设计";
  EXPECT_EQ(escape_markup(input, MarkupQuotes::kKeep), "R&amp;D &lt;\"x\" 'y'&gt; 设计");
  EXPECT_EQ(escape_markup(input, MarkupQuotes::kEscape),
            "R&amp;D &lt;&quot;x&quot; &#39;y&#39;&gt; 设计");
  EXPECT_EQ(escape_markup("", MarkupQuotes::kEscape), "");
}

}  // namespace
}  // namespace platform::text
