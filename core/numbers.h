// Conversions between the script's 32-bit floats and integers. Every
// float-to-integer conversion of the engine goes through truncToInt.
#pragma once
#include <cstdint>

// Truncates toward zero. NaN, infinities and values outside int32 give
// INT32_MIN, as the x86 conversion did; values in range are unchanged.
inline int32_t truncToInt(float value) {
    if (!(value >= -2147483648.0f && value < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Integer remainder with the sign of the dividend; a divisor of 0, or
// INT32_MIN divided by -1, gives 0 instead of trapping.
inline int32_t intRemainder(int32_t dividend, int32_t divisor) {
    if (divisor == 0 || (divisor == -1 && dividend == INT32_MIN)) return 0;
    return dividend % divisor;
}

// An integer narrowed into an int16 field, held at the field's limits
// instead of wrapping: a large slot number never aliases a small one.
inline int16_t clampToInt16(int32_t value) {
    return static_cast<int16_t>(value < INT16_MIN ? INT16_MIN : value > INT16_MAX ? INT16_MAX : value);
}
