#pragma once

// Loads Qt's own Russian texts, so that the file dialogs, the progress dialog and the context
// menus speak Russian like the rest of the window. The message boxes keep their captions and
// buttons, which the window gives them itself. False when the translations are not installed;
// the window then works with Qt's English texts.
bool installQtTranslations();
