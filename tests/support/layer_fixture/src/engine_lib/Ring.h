/*
 * Declares RingValue, which Loop.cpp includes to compute its own value.
 */
#pragma once
int RingValue();
