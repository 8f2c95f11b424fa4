/*
 * Declares LoopValue, which Ring.cpp includes to compute its own value.
 */
#pragma once
int LoopValue();
