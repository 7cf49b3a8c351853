#include "app/MergeSession.h"

// Placeholder: choosing the database is built in its own change.
void MergeSession::OpenSourceDatabase()
{
}
