#pragma once
#include <QString>
#include <array>
#include <functional>

// Scrambling of the station link: a substitution through a fixed table followed by an XOR
// with a running value that starts at a random seed sent in front of the frame.
//
// Entry k of the table belongs to the character code 32 + k; 32 + the entry is the code of
// the substitute. The table is a permutation of 0..223, so a station can undo it; the
// program uses the same table for both directions (the stations scramble their replies
// with its inverse). Characters below 32 (the line end) are never touched.
inline constexpr std::array<unsigned char, 224> EncryptionTable = {
     85, 186, 138, 194, 147, 196,  71,  46, 187,  18, 104, 201, 117,   9,  60,  68,
    171, 152, 211, 136,  99,   0, 108,  10, 145, 170, 207,  96,  45, 188, 106, 208,
     32, 153, 177,  23,  40,  15, 148,  88, 181,  24, 149,  43, 167,  86,  54, 172,
    150,  79, 134,  55, 185,  53,  20,  90,  69,  21, 161, 162, 131, 179, 101, 160,
    146, 124, 193,  39, 129, 122,  58, 197, 214, 133,  76,  72, 190, 220, 112, 116,
    137, 155,  19, 113, 191, 216,  87,  27, 154,   4, 123, 180, 192, 143, 184, 151,
    128,   6,  65,  47, 175,  34, 114, 107, 178,  28, 165,  78, 202,  64,   2, 111,
     14,  93, 100,   8,  42, 126, 159,  11, 166, 217, 219, 130,   7, 139, 195,  73,
     44, 103,  12, 119,  29, 169, 176, 158,  50,   1, 120,  81,  61, 209,  37,  16,
      5, 121,  92, 110, 140, 144,  30, 118, 109,  91,  94, 206, 168, 221, 127, 215,
    189, 102, 223, 125,  41, 174, 210,  49, 163, 157, 218,  56, 115,  89, 213,  66,
     77,  75, 203, 199,  33,  36,  62,  17,  26,  63,  13, 182,  57, 156,  67,  95,
     74,  70, 204,  38, 200, 135,  25,  83, 222, 164,  51, 132,  80,  48, 212,  59,
     31, 205,  35,  22,  82, 142,  98, 105,  97, 141,  52, 198, 173,  84, 183,   3,
};

namespace scrambling_detail {
constexpr bool isPermutation()
{
    std::array<bool, 224> seen{};
    for (unsigned char v : EncryptionTable) {
        if (v >= 224 || seen[v])
            return false;
        seen[v] = true;
    }
    return true;
}
}
static_assert(scrambling_detail::isPermutation(), "the scrambling table must be reversible");

// A seed from 32 to 123: 32 + 91 * r, r from the random source, halves rounded to even.
int ScrambleSeed();
// Replaces the random source (0 <= r < 1); an empty function restores the default.
// Returns the previous source.
std::function<double()> SetScrambleRandomSource(std::function<double()> source);

// Scrambles a complete frame in place with the given seed: every character but the last two
// (the line end) is substituted and masked, then the seed goes in front as two hex digits.
void ScrambleFrame(QString& frame, int seed);
// Descrambles a received text in place: its first two characters are the seed and go.
void DescrambleText(QString& text);
