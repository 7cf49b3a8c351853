#pragma once

// How the walk found the person of a record: by number and category code, names agreeing (at
// once, or after the look-alike letters became Latin), by name and confirmed, or not at all and
// created; or the record was skipped as not outgoing.
enum class HowFound { ByNumber, AfterLatin, ByName, Created, Skipped };
