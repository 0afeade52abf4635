/*
 * Pins down the conversion between raw integer parameter values and normalized doubles from 0 to
 * 1. The table of ranges is checked first, because the later tests take their limits from it.
 * Fixed cases then cover each direction alone, and a sweep chains both directions to bound the
 * loss of a round trip. Bad ids and nonfinite values must throw with exact texts. Most comparisons
 * are exact, so a change in rounding or in float precision shows up as a failure.
 */
#include "limiter/Parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace
{
using brennvark::Parameter;

// The table has ten rows, so valid ids run from 0 to 9 and 10 is the first one past the end.
const auto invalidId = static_cast<Parameter> (10);

// Exception has to be named by the caller, while Call is deduced. An exception of another type
// passes through the handler and fails the test, and FAIL returns at once, which is why the
// function must return void.
template <typename Exception, typename Call>
void expectThrowWithText (Call&& call, const std::string& text)
{
    try
    {
        call();
        FAIL() << "expected an exception with text \"" << text << "\"";
    }
    catch (const Exception& e)
    {
        EXPECT_EQ (text, e.what());
    }
}

TEST (Parameters, TableHoldsRangesDefaultsAndScales)
{
    struct Row { int minimum, maximum, defaultValue; bool logScale; };
    const Row expected[] = {
        { -3000, 0, -200, false }, { -3000, 0, -200, false }, { 1, 100000, 100, true },
        { -3000, 0, 0, false },    { -3000, 0, 0, false },    { 0, 1, 1, false },
        { -3000, 0, 0, false },    { 0, 1, 0, false },        { 0, 1, 1, false },
        { 0, 11, 0, false },
    };

    const auto& table = brennvark::parameterInfo();
    ASSERT_EQ (10u, table.size());

    for (std::size_t i = 0; i < table.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (expected[i].minimum, table[i].minimum);
        EXPECT_EQ (expected[i].maximum, table[i].maximum);
        EXPECT_EQ (expected[i].defaultValue, table[i].defaultValue);
        EXPECT_EQ (expected[i].logScale, table[i].logScale);
    }

    // Equal addresses show that repeated calls hand out the same table, so a reference to it can
    // be kept.
    EXPECT_EQ (&table, &brennvark::parameterInfo());
}

struct ToNormalizedCase
{
    Parameter id;
    int raw;
    double expected;
};

TEST (Parameters, ToNormalizedCases)
{
    // Expected values go through float and back because the result carries float precision.
    // Release 100 gives 99 / 99999 = 0.00099, then log10 (1.989) / 3, about 0.0996; threshold -200
    // gives 2800 / 3000.
    const ToNormalizedCase cases[] = {
        { Parameter::threshold, -200, static_cast<double> (static_cast<float> (2800.0 / 3000.0)) },
        { Parameter::threshold, 500, 1.0 },
        { Parameter::threshold, -3000, 0.0 },
        { Parameter::threshold, -99999, 0.0 },
        { Parameter::release, 1, 0.0 },
        { Parameter::release, 100, static_cast<double> (static_cast<float> (std::log10 (999.0 * (99.0 / 99999.0) + 1.0) / 3.0)) },
        { Parameter::release, 100000, 1.0 },
        { Parameter::spareSelector, 11, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "id " << static_cast<int> (c.id) << " raw " << c.raw);
        const double x = brennvark::toNormalized (c.id, c.raw);
        EXPECT_EQ (c.expected, x);
        EXPECT_EQ (x, static_cast<double> (static_cast<float> (x)));   // holds a float
    }

    EXPECT_NEAR (0.933, brennvark::toNormalized (Parameter::threshold, -200), 0.001);
    const double release100 = brennvark::toNormalized (Parameter::release, 100);
    EXPECT_LT (release100, 0.1);
    EXPECT_GT (release100, 0.099);
}

struct FromNormalizedCase
{
    Parameter id;
    double normalized;
    int expected;
};

TEST (Parameters, FromNormalizedCases)
{
    // Fractions are dropped, not rounded, and inputs outside 0 to 1 are clamped. For release 0.5
    // the curve gives (10^1.5 - 1) / 999 * 99999 + 1, about 3066.3, hence 3066.
    const FromNormalizedCase cases[] = {
        { Parameter::threshold, 0.5, -1500 },
        { Parameter::release, 0.5, 3066 },
        { Parameter::release, 0.0, 1 },
        { Parameter::release, 1.0, 100000 },
        { Parameter::release, 0.9999999, 100000 },   // snaps to the top
        { Parameter::release, 0.9999998, 99999 },
        { Parameter::spareSwitch, 0.999, 0 },        // truncated: only 1 gives 1
        { Parameter::spareSwitch, 1.0, 1 },
        { Parameter::spareSelector, 0.99, 10 },
        { Parameter::threshold, -0.5, -3000 },
        { Parameter::threshold, 7.0, 0 },
        { Parameter::release, -1e300, 1 },
        { Parameter::release, 2.0, 100000 },
        { Parameter::ceiling, -std::numeric_limits<double>::denorm_min(), -3000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "id " << static_cast<int> (c.id) << " value " << c.normalized);
        EXPECT_EQ (c.expected, brennvark::fromNormalized (c.id, c.normalized));
    }
}

// The float nearest to 1/3000 is slightly too small, so -2999 lands just under one unit above the
// minimum and drops to -3000.
TEST (Parameters, RoundTripsCanComeBackOneUnitLower)
{
    struct Case { Parameter id; int raw; int back; };
    const Case cases[] = {
        { Parameter::release, 100, 99 },
        { Parameter::threshold, -2999, -3000 },
        { Parameter::threshold, -200, -200 },
        { Parameter::threshold, 0, 0 },
        { Parameter::release, 100000, 100000 },
        { Parameter::release, 1, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.raw);
        EXPECT_EQ (c.back, brennvark::fromNormalized (c.id, brennvark::toNormalized (c.id, c.raw)));
    }

    // Across every row and raw value the round trip loses at most one unit and stays in range.
    const auto& table = brennvark::parameterInfo();

    for (std::size_t i = 0; i < table.size(); ++i)
    {
        const auto id = static_cast<Parameter> (i);
        // Only the release row spans more than 5000 units, so it is sampled at 1, 8, 15 and so on;
        // the other rows are walked value by value.
        const int stride = table[i].maximum - table[i].minimum > 5000 ? 7 : 1;

        for (int raw = table[i].minimum; raw <= table[i].maximum; raw += stride)
        {
            const int back = brennvark::fromNormalized (id, brennvark::toNormalized (id, raw));
            ASSERT_TRUE (back == raw || back == raw - 1) << "row " << i << " raw " << raw << " back " << back;
            // The check above would accept raw - 1 even at the bottom of the range, so the lower
            // limit needs its own check.
            ASSERT_GE (back, table[i].minimum);
        }
    }
}

TEST (Parameters, InvalidArgumentsThrowWithTheirTexts)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    expectThrowWithText<std::out_of_range> ([] { brennvark::toNormalized (invalidId, 0); }, "parameter ID");
    expectThrowWithText<std::out_of_range> ([] { brennvark::fromNormalized (invalidId, 0.5); }, "parameter ID");
    expectThrowWithText<std::out_of_range> ([] { brennvark::toNormalized (static_cast<Parameter> (~std::size_t (0)), 0); }, "parameter ID");
    expectThrowWithText<std::invalid_argument> ([&] { brennvark::fromNormalized (Parameter::threshold, nan); }, "nonfinite normalized value");
    expectThrowWithText<std::invalid_argument> ([&] { brennvark::fromNormalized (Parameter::release, -inf); }, "nonfinite normalized value");

    // The finiteness check comes first.
    expectThrowWithText<std::invalid_argument> ([&] { brennvark::fromNormalized (invalidId, nan); }, "nonfinite normalized value");
}

} // namespace
