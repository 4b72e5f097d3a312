# The rules: plain functions of bytes, names and keys that do no I/O, one library that every front
# end links (binconv, binconv-batch, the web page), and the unit tests and fuzz targets too.
# Included once the compile options of the build are set, so that the rules are built with them.
add_library(binconv_rules STATIC src/batch.cc src/completion.cc src/conversion.cc
                                 src/download_name.cc src/key_decoder.cc src/line_model.cc
                                 src/line_render.cc src/windows_path.cc src/out_file_check.cc
                                 src/out_header.cc src/path_rules.cc src/replace_step.cc src/shown_name.cc
                                 src/unicode_tables.cc src/unicode_text.cc src/utf8.cc)
target_include_directories(binconv_rules PUBLIC src)
