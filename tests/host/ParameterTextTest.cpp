// Text conversions at the edit controller, which a host uses to show a parameter's value and to take
// a value its user types (IEditController::getParamStringByValue and getParamValueByString). A NaN
// handed over as a success would reach the host's automation and the next saved state; what is not
// finite is refused instead, and every other text and value converts as the parameters convert it.

#include "RawHostFixture.h"

#include <cmath>
#include <limits>

using namespace Steinberg;

namespace
{
    void toVstText (const std::string& text, Vst::String128 result)
    {
        size_t i = 0;

        for (; i < text.size() && i < 127; ++i)
            result[i] = (Vst::TChar) (unsigned char) text[i];

        result[i] = 0;
    }

    /** getParamValueByString for a text; `value` keeps what it held when the call refuses. */
    tresult valueOf (rawvst3::Instance& plugin, Vst::ParamID id, const std::string& text, double& value)
    {
        Vst::String128 vstText;
        toVstText (text, vstText);
        return plugin.controller()->getParamValueByString (id, vstText, value);
    }

    /** getParamStringByValue; `text` is what the call left in a buffer that held "unchanged". */
    tresult textOf (rawvst3::Instance& plugin, Vst::ParamID id, double value, std::string& text)
    {
        Vst::String128 vstText;
        toVstText ("unchanged", vstText);
        const auto result = plugin.controller()->getParamStringByValue (id, value, vstText);
        text = rawvst3::toAscii (vstText);
        return result;
    }

    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
}

TEST (ParameterText, NonFiniteTextsAndValuesAreRefused)
{
    for (const auto* path : { bundles::Attack, bundles::CorlaMaster })
    {
        RAW_MODULE_OR_SKIP (module, path);
        SCOPED_TRACE (path);
        rawvst3::Instance plugin (*module);

        for (int32 i = 0; i < plugin.parameterCount(); ++i)
        {
            const auto info = plugin.parameterInfo (i);
            SCOPED_TRACE (rawvst3::toAscii (info.title));

            // A switch reads words ("On", "Off") and a number's sign of life, never a NaN; a
            // continuous parameter reads these texts as NaN.
            if (info.stepCount != 1)
            {
                for (const auto* text : { "nan", "NaN", "-nan" })
                {
                    double value = 0.123;
                    EXPECT_EQ (valueOf (plugin, info.id, text, value), kResultFalse) << text;
                    EXPECT_EQ (value, 0.123) << text;
                }
            }

            for (const auto value : { notANumber, infinity, -infinity })
            {
                std::string text;
                EXPECT_EQ (textOf (plugin, info.id, value, text), kResultFalse) << value;
                EXPECT_EQ (text, "unchanged") << value;
            }

            // A host that hands over no text, or no room for one.
            double value = 0.123;
            EXPECT_EQ (plugin.controller()->getParamValueByString (info.id, nullptr, value), kInvalidArgument);
            EXPECT_EQ (value, 0.123);
            EXPECT_EQ (plugin.controller()->getParamStringByValue (info.id, 0.5, nullptr), kInvalidArgument);
        }
    }
}

TEST (ParameterText, FiniteTextsAndValuesConvertAsTheParametersDo)
{
    struct TextRow
    {
        const char* title;
        const char* text;
        double normalised;
    };

    struct ValueRow
    {
        const char* title;
        double normalised;
        const char* text;
    };

    struct Edition
    {
        const char* path;
        std::vector<TextRow> texts;
        std::vector<ValueRow> values;
    };

    // An infinite number (also one too large for a double) lands on an end of the range; a text
    // without a number reads as 0, as the framework has always read it.
    const std::vector<Edition> editions {
        { bundles::Attack,
          { { "Attack", "0.25", 0.25 }, { "Attack", "inf", 1.0 }, { "Attack", "1e309", 1.0 }, { "Attack", "-1e309", 0.0 },
            { "Attack", "abc", 0.0 }, { "Attack Enabled", "On", 1.0 }, { "Attack Enabled", "Off", 0.0 },
            { "Attack Enabled", "nan", 0.0 }, { "Bypass", "On", 1.0 }, { "Bypass", "1e309", 1.0 } },
          { { "Attack", 0.25, "0.250" }, { "Attack", 1.0, "1.000" }, { "Attack Enabled", 1.0, "On" },
            { "Attack Enabled", 0.25, "Off" }, { "Bypass", 0.0, "Off" } } },
        { bundles::CorlaMaster,
          { { "Input (dB)", "12", 0.75 }, { "Input (dB)", "-12", 0.25 }, { "Output (dB)", "inf", 1.0 },
            { "Limiter Threshold", "-2.5", 27.5 / 30.0 }, { "Limiter Release", "100", std::pow (99.0 / 999.0, 0.35) },
            { "Limiter Release", "-1e309", 0.0 }, { "Limiter Enabled", "On", 1.0 } },
          { { "Input (dB)", 0.75, "12.000" }, { "Output (dB)", 0.0, "-24.000" }, { "Limiter Threshold", 0.25, "-22.50" },
            { "Limiter Release", 0.5, "139" }, { "Limiter Release", 0.0, "1" }, { "Sheen Enabled", 1.0, "On" } } },
    };

    for (const auto& edition : editions)
    {
        RAW_MODULE_OR_SKIP (module, edition.path);
        SCOPED_TRACE (edition.path);
        rawvst3::Instance plugin (*module);

        for (const auto& row : edition.texts)
        {
            double value = -1.0;
            EXPECT_EQ (valueOf (plugin, parameterIdOf (plugin, row.title), row.text, value), kResultOk) << row.title << " " << row.text;
            EXPECT_NEAR (value, row.normalised, 1e-6) << row.title << " " << row.text;
        }

        for (const auto& row : edition.values)
        {
            std::string text;
            EXPECT_EQ (textOf (plugin, parameterIdOf (plugin, row.title), row.normalised, text), kResultOk) << row.title << " " << row.normalised;
            EXPECT_EQ (text, row.text) << row.title << " " << row.normalised;
        }

        // Every parameter: the text of a value reads back as a value with the same text.
        for (int32 i = 0; i < plugin.parameterCount(); ++i)
        {
            const auto info = plugin.parameterInfo (i);

            for (int step = 0; step <= 20; ++step)
            {
                SCOPED_TRACE (rawvst3::toAscii (info.title) + " at " + std::to_string (step / 20.0));
                std::string text, again;
                double value = -1.0;

                ASSERT_EQ (textOf (plugin, info.id, step / 20.0, text), kResultOk);
                ASSERT_EQ (valueOf (plugin, info.id, text, value), kResultOk) << text;
                EXPECT_TRUE (value >= 0.0 && value <= 1.0) << text << " reads as " << value;
                ASSERT_EQ (textOf (plugin, info.id, value, again), kResultOk);
                EXPECT_EQ (again, text);
            }
        }
    }
}
