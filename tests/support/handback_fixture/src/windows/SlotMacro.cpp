// Broken on purpose: a button connected to a slot by its name in a string,
// which no compiler checks and which a rename breaks without a word.
void Window::Build() { connect(m_button, SIGNAL(clicked()), this, SLOT(Reload())); }
