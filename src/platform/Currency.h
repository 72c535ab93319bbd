#pragma once
#include <QtGlobal>
#include <cmath>
#include <compare>

// Money and other fixed-point amounts: a signed 64-bit count of ten-thousandths, as the
// database's currency columns hold them. Arithmetic stays on integers so that sums of
// prices never pick up binary floating-point errors.
class Currency {
public:
    static constexpr qint64 kScale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(qint64 tenThousandths) { return Currency(tenThousandths); }
    static constexpr Currency fromWhole(qint64 units) { return Currency(units * kScale); }
    // Rounds to the nearest ten-thousandth, halves to the even neighbour as the old
    // runtime's conversion to currency did.
    static Currency fromDouble(double value)
    {
        return Currency(static_cast<qint64>(std::nearbyint(value * double(kScale))));
    }

    constexpr qint64 raw() const { return raw_; }
    constexpr double toDouble() const { return double(raw_) / double(kScale); }

    constexpr Currency operator+(Currency o) const { return Currency(raw_ + o.raw_); }
    constexpr Currency operator-(Currency o) const { return Currency(raw_ - o.raw_); }
    constexpr Currency operator-() const { return Currency(-raw_); }
    constexpr Currency operator*(qint64 factor) const { return Currency(raw_ * factor); }
    constexpr Currency& operator+=(Currency o) { raw_ += o.raw_; return *this; }
    constexpr Currency& operator-=(Currency o) { raw_ -= o.raw_; return *this; }
    constexpr auto operator<=>(const Currency&) const = default;

private:
    constexpr explicit Currency(qint64 raw) : raw_(raw) {}
    qint64 raw_ = 0;
};
