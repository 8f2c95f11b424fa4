#pragma once
// Mnemonic codes (namecode, "助记码"): every GB2312 character of a name becomes
// the upper-case initial of its pinyin ("[" for the radical and stroke forms),
// everything else is kept. One routine for the whole program, the code page
// 936 walk of the platform layer.
#include "platform/cn/PinyinInitials.h"

namespace core {

using plat::GetPinyinInitials;

}  // namespace core
