/*
 * Hands out a table of libzip function pointers, so that the archive code reaches libzip through
 * this one exported function.
 */
#include <QtGlobal>
#include "OrvexFoundation/Archives/ZipLibrary.h"

/// What the archives call when they load this module, the first time one is
/// opened.
extern "C" Q_DECL_EXPORT const orvex::detail::ZipLibrary *ondrixZipLibrary() {
    // Filled by position, so the order must follow the declarations in ZipLibrary; a name left off
    // the end would become a null pointer.
    static const orvex::detail::ZipLibrary library{
        &::zip_close,
        &::zip_delete,
        &::zip_dir_add,
        &::zip_discard,
        &::zip_error_fini,
        &::zip_error_init_with_code,
        &::zip_error_strerror,
        &::zip_fclose,
        &::zip_file_add,
        &::zip_file_get_external_attributes,
        &::zip_file_strerror,
        &::zip_fopen_index,
        &::zip_fread,
        &::zip_get_name,
        &::zip_get_num_entries,
        &::zip_open,
        &::zip_set_file_compression,
        &::zip_source_buffer,
        &::zip_source_file,
        &::zip_source_free,
        &::zip_stat_index,
        &::zip_stat_init,
        &::zip_strerror,
    };
    return &library;
}
