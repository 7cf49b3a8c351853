#pragma once

// What a merge does with the experience periods already stored for a person of the pack: the
// pack's periods are added to them, or replace them. The window's radio group shows it as
// "Добавлять" and "Заменять".
enum class ExperienceMode { Add, Replace };
