#pragma once
#include <zip.h>

namespace orvex::detail {

/// The libzip functions the archives call. libzip (and the cryptography
/// library it brings) lives in the optional module OndrixZip, which fills
/// this table, so that a program loads it only once it reads or writes an
/// archive: most runs (an automation link, a share) never do, and loading
/// it cost each of them about a millisecond and a half.
struct ZipLibrary {
    decltype(&::zip_close) zip_close;
    decltype(&::zip_delete) zip_delete;
    decltype(&::zip_dir_add) zip_dir_add;
    decltype(&::zip_discard) zip_discard;
    decltype(&::zip_error_fini) zip_error_fini;
    decltype(&::zip_error_init_with_code) zip_error_init_with_code;
    decltype(&::zip_error_strerror) zip_error_strerror;
    decltype(&::zip_fclose) zip_fclose;
    decltype(&::zip_file_add) zip_file_add;
    decltype(&::zip_file_get_external_attributes) zip_file_get_external_attributes;
    decltype(&::zip_file_strerror) zip_file_strerror;
    decltype(&::zip_fopen_index) zip_fopen_index;
    decltype(&::zip_fread) zip_fread;
    decltype(&::zip_get_name) zip_get_name;
    decltype(&::zip_get_num_entries) zip_get_num_entries;
    decltype(&::zip_open) zip_open;
    decltype(&::zip_set_file_compression) zip_set_file_compression;
    decltype(&::zip_source_buffer) zip_source_buffer;
    decltype(&::zip_source_file) zip_source_file;
    decltype(&::zip_source_free) zip_source_free;
    decltype(&::zip_stat_index) zip_stat_index;
    decltype(&::zip_stat_init) zip_stat_init;
    decltype(&::zip_strerror) zip_strerror;
};

} // namespace orvex::detail
