// Reading and writing script variables by VariableNumber, the bit helpers of
// the flag sets, and the read-line marking that picks the text colour and
// drives read-skip. The banks themselves are core/script_variables.h.
#pragma once

#include <cstdint>

namespace tsuzuri {

// For command operands: the variable's value; the literal (number - 55100)
// for 55100 up to below 65100; -1 for 65535 (none). Any other number
// reports "変数範囲外エラー" and reads 0.
std::int32_t ReadVariableOrLiteral(int number);

// For expressions, conditions, SELECT and CJMP: as above for the banks; above
// 55100 up to 56999 a random number from 0 below (number - 55100); 55100
// itself (a random number below 0) gives 0. Any other number reports
// "変数範囲外エラー" and reads 0.
std::int32_t ReadVariableOrRandom(int number);

// Writes a variable: V and L keep the low 16 bits, F takes non-zero as set,
// E can only be set (0 leaves it), B is read-only (ignored, returns 0).
// Returns 0 when written or ignored, 1 for a number outside every bank
// (reported, nothing written).
int WriteVariable(int number, std::int32_t value);

// Bit helpers; a bit number outside its set is refused: Set and Clear do
// nothing and Test gives 0.
void SetPersistentFlag(int n);    // bank E, 0 to 999
void ClearPersistentFlag(int n);
int TestPersistentFlag(int n);
void SetGameFlag(int n);          // bank F, 0 to 9999
void ClearGameFlag(int n);
void SetPictureSeenFlag(int n);   // PictureSeenFlags, 0 to 16383
void ClearPictureSeenFlag(int n);
int TestPictureSeenFlag(int n);
void SetLineReadFlag(int n);      // LineReadFlags, 0 to 524287
void ClearLineReadFlag(int n);
int TestLineReadFlag(int n);

// Marks the slot's current line as read and returns the text colour for it
// (EngineState word 30 unread, 31 read when the read-text colour setting is
// on); updates the skip words on read and unread lines.
std::int32_t MarkCurrentLineRead(int slot);

}  // namespace tsuzuri
