#pragma once
// User-visible texts of this folder, exactly as shown to the user.

namespace vtq::msg {

}  // namespace vtq::msg
