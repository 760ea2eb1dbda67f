// The module DELAY: pauses that block the whole program.
//
// What callers may rely on:
// - waitMicroseconds asks the BIOS (interrupt 15h, AH = 86h) to wait CX:DX =
//   0:microseconds, the count taken as the unsigned 16-bit pattern of the
//   argument: -1 waits 65535 microseconds. The BIOS's answer is not looked at.
// - waitSecondTicks polls the time of day until its seconds field has been
//   seen to change `ticks` times; the first reading counts as a change unless
//   it reads 00. A count below 1 returns at once.
// - No state is kept between calls.
#pragma once

#include <cstdint>

namespace delay {

void waitMicroseconds(int16_t microseconds);
void waitSecondTicks(int16_t ticks);

}  // namespace delay
