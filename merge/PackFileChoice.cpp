#include "app/MergeSession.h"

// Placeholder: choosing the pack file is built in its own change.
void MergeSession::OpenPackFile()
{
}
