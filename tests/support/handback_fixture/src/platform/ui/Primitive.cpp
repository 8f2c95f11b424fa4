// The platform's own crossing is allowed.
void Crossing() {
  SynchronizeCall([&] { Run(); });
}
