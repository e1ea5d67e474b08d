// The four constant remix matrices. Each is 10 rows of 9 floats: row 0 holds, in elements 1 to 8,
// the speaker-position masks of output columns 0 to 7 (0 marks an empty column); rows 1 to 9
// hold an input's mask in element 0 and its gains into the columns in elements 1 to 8. Masks are
// stored as float values of single bits.
#pragma once

#include <cstdint>

constexpr std::uint32_t kRemixRows = 10;
constexpr std::uint32_t kRemixColumns = 8;
// Element 0 of every row is a mask; elements 1 to 8 are the columns.
constexpr std::uint32_t kRemixRowWidth = kRemixColumns + 1;

// FL+FR+BL+BR+FC+LFE+SL+SR+BC -> FL+FR+BL+BR+FC+LFE+SL+SR (back center split over the back pair).
extern const float kRemixTo71[kRemixRows][kRemixRowWidth];
// FL+FR+BL+BR+FC+LFE+SL+SR+BC -> FL+FR+BL+BR+FC+LFE.
extern const float kRemixTo51[kRemixRows][kRemixRowWidth];
// FL+FR+BL+BR+FC+SL+SR+BC -> FL+FR+BL+BR; low frequency is dropped.
extern const float kRemixToQuad[kRemixRows][kRemixRowWidth];
// FL+FR+BL+BR+FC+SL+SR+BC -> FL+FR; low frequency is dropped.
extern const float kRemixToStereo[kRemixRows][kRemixRowWidth];
