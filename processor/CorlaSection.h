#pragma once

#include <array>
#include <cstddef>

/** One tone section of the family: its name and the IDs of its two parameters. */
struct CorlaSection
{
    const char* name;       // section name, used in plug-in names, state identifiers and parameter names
    const char* valueId;    // parameter ID of the section's amount
    const char* enabledId;  // parameter ID of the section's on/off switch
    std::size_t idsIndex;   // position of the amount in Tessalorine::ids
};

/** The five sections in edition order: row number = section index = single-section edition index. */
inline constexpr std::array<CorlaSection, 5> corlaSections {{
    { "Body",    "weight", "body_enabled",    1 },
    { "Tape",    "heat",   "tape_enabled",    3 },
    { "Sheen",   "air",    "sheen_enabled",   4 },
    { "Attack",  "punch",  "attack_enabled",  5 },
    { "Density", "ignite", "density_enabled", 2 },
}};

/** Edition indices: below zero the full edition, 0..4 the single-section editions. */
namespace editions
{
    inline constexpr int full    = -1;
    inline constexpr int body    = 0;
    inline constexpr int tape    = 1;
    inline constexpr int sheen   = 2;
    inline constexpr int attack  = 3;
    inline constexpr int density = 4;

    inline constexpr bool isFull (int edition) noexcept { return edition < 0; }
}
