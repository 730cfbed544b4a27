/*
 * Exposes the included table of action rows as a read-only span.
 */
#include "app/vanto_actions.h"

namespace vtq {

namespace {
#include "app/vanto_actions.inc"
}  // namespace

std::span<const TVantoActionRow> VantoActionRows() { return kVantoActionRows; }

}  // namespace vtq
