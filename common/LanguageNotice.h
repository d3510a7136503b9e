#pragma once

#include <functional>

// The one notice of a change of UI language. ApplyLanguage sets the shared texts, then calls the
// listeners in the order they were added; each sets the texts of its own module from its own
// table. The windows then take theirs on QEvent::LanguageChange. The application top adds the
// listeners at start-up (see InstallLanguageListeners).
namespace LanguageNotice {

using Listener = std::function<void()>;

// Adds a listener after those already added.
void listen(Listener listener);
// Forgets every listener.
void clear();
// Calls every listener in order. A listener that throws stops the rest and reaches the caller
// of ApplyLanguage, as when the texts were set in one routine.
void notify();

} // namespace LanguageNotice
