/*
 * Holds the gains that fold up to nine speaker channels into 7.1, 5.1, quad or stereo. An output
 * channel is the sum of each input sample times its gain in that column, so a speaker without a
 * column is spread over others or dropped. The four tables share one row order, in which BL and BR
 * stand before FC and LFE, unlike the speaker bits; the masks, not the indexes, tell which speaker
 * is meant.
 */
#include "lfx/remix_tables.h"

namespace {

// The gain of a channel split equally into two: 0.7071 as the nearest float.
constexpr float g = 0.7071f;

// Speaker-position masks of the rows and columns, as the tables hold them.
constexpr float FL = 1.0f;
constexpr float FR = 2.0f;
constexpr float FC = 4.0f;
constexpr float LFE = 8.0f;
constexpr float BL = 16.0f;
constexpr float BR = 32.0f;
// Bit 8: bits 6 and 7 (64 and 128) have no row here. Powers of two are exact in a float, so a mask
// converts back to its integer unchanged.
constexpr float BC = 256.0f;
constexpr float SL = 512.0f;
constexpr float SR = 1024.0f;

}  // namespace

// clang-format off
const float kRemixTo71[kRemixRows][kRemixRowWidth] = {
    //        FL    FR    BL    BR    FC    LFE   SL    SR
    {0.0f,    FL,   FR,   BL,   BR,   FC,   LFE,  SL,   SR},
    {FL,      1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {FR,      0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {BL,      0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {BR,      0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {FC,      0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
    {LFE,     0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f},
    {SL,      0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f},
    {SR,      0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f},
    {BC,      0.0f, 0.0f, g,    g,    0.0f, 0.0f, 0.0f, 0.0f},
};

// The sides have no column, so each goes to the front and back of its own side: an SL sample of
// 0.8 adds 0.4 to FL and about 0.566 to BL.
const float kRemixTo51[kRemixRows][kRemixRowWidth] = {
    //        FL    FR    BL    BR    FC    LFE   (empty)
    {0.0f,    FL,   FR,   BL,   BR,   FC,   LFE,  0.0f, 0.0f},
    {FL,      1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {FR,      0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {BL,      0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {BR,      0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {FC,      0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
    {LFE,     0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f},
    {SL,      0.5f, 0.0f, g,    0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {SR,      0.0f, 0.5f, 0.0f, g,    0.0f, 0.0f, 0.0f, 0.0f},
    {BC,      0.0f, 0.0f, g,    g,    0.0f, 0.0f, 0.0f, 0.0f},
};

// FC goes to both fronts at g, which keeps its power: 0.7071 squared, twice, is about 1. The LFE
// row stays, all zero, so the row order matches the other tables.
const float kRemixToQuad[kRemixRows][kRemixRowWidth] = {
    //        FL    FR    BL    BR    (empty)
    {0.0f,    FL,   FR,   BL,   BR,   0.0f, 0.0f, 0.0f, 0.0f},
    {FL,      1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {FR,      0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {BL,      0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {BR,      0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {FC,      g,    g,    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {LFE,     0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {SL,      0.5f, 0.0f, g,    0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {SR,      0.0f, 0.5f, 0.0f, g,    0.0f, 0.0f, 0.0f, 0.0f},
    {BC,      0.0f, 0.0f, g,    g,    0.0f, 0.0f, 0.0f, 0.0f},
};

// BC gets 0.5, which is g times g: split over the back pair, then folded to the front. Gains are
// not normalized: with all inputs at full scale and in phase, FL reaches 1 + 3 * 0.7071 + 0.5,
// about 3.62.
const float kRemixToStereo[kRemixRows][kRemixRowWidth] = {
    //        FL    FR    (empty)
    {0.0f,    FL,   FR,   0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {FL,      1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {FR,      0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {BL,      g,    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {BR,      0.0f, g,    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {FC,      g,    g,    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {LFE,     0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {SL,      g,    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {SR,      0.0f, g,    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {BC,      0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
// clang-format on
