#pragma once

namespace ondrix {

/// What rich text makes of a note's attachments.
enum class RichTextAttachmentPresentation {
    /// Left out: the document is plain RTF.
    excluded = 0,
    /// Each attachment's file travels in the document (pictures as JPEG): an RTFD package.
    embedded = 1,
    /// As the style sheet draws them: an RTFD package.
    screen = 2,
};

} // namespace ondrix
