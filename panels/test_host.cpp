/*
 * Keeps the installed host in an atomic pointer, which is neither owned nor freed here.
 */
#include "panels/test_host.h"

#include <atomic>

namespace vtq {

namespace {
std::atomic<IVantoTestHost*> gHost{nullptr};
}  // namespace

IVantoTestHost* VantoTestHost() { return gHost.load(); }
void SetVantoTestHost(IVantoTestHost* Host) { gHost.store(Host); }

}  // namespace vtq
