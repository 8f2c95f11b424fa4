/*
 * Declares KeptValue, which Pair.cpp includes to compute its own value.
 */
#pragma once
int KeptValue();
