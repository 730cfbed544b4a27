#include "filesearch/results/brontavel_data.h"

namespace vtq {

TObject* TBrontavelData::ItemAt(int32_t) const { return nullptr; }

}  // namespace vtq
