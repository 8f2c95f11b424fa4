/*
 * Declares PairValue, which Kept.cpp includes to compute its own value.
 */
#pragma once
int PairValue();
