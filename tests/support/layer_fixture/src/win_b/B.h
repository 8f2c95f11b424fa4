/*
 * Declares an empty class; B.cpp includes it together with win_a's header.
 */
#pragma once
class B {};
