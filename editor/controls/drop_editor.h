#pragma once
// Pieces of dragging from and dropping onto editors that need no window: the
// web address a dragged text offers, and the text that dropped files become.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "buffer/edit_data.h"
#include "text/encoding_id.h"

namespace vtq {

// The URL a dragged text offers: a text that is (optionally quoted) an
// address beginning with "http:", "https:", "ftp:", "file://" or "www." (any
// case). A "www." address gets "http://" in front (without the quotes);
// any other address is offered as the whole text, quotes included. None for
// ordinary words.
std::optional<std::u16string> DragUrl(const std::u16string& Text);

// Dropped files as text in Encoding: with AsLinks a space, then each file as
// a "file://" link (backslashes as "/", quoted when the name holds a space)
// followed by a space; otherwise the files' contents one after another (each
// opened with the default ANSI encoding as its default). An unreadable file
// raises the file layer's exception; nothing is returned then.
std::unique_ptr<TKVEditorData> FilesToData(const std::vector<std::u16string>& Files, bool AsLinks,
                                           EncodingId Encoding);

}  // namespace vtq
