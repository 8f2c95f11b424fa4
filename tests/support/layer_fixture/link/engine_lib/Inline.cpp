/*
 * Reaches the wait function only through the included .inl file.
 */
#include "engine_lib/detail/Wait.inl"

void LongWork() { ShowWaitWhileWorking(); }
