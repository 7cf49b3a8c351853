#include "app/MergeSession.h"

// Placeholder: the merge run is built in its own change.
void MergeSession::MergePack()
{
}
