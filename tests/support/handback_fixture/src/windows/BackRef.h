// The hand-back's reference named in a header of its own.
#pragma once
using BackRef = plat::ui::HandBack&;
template <class T>
using Ref = T&;
