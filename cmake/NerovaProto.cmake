# nerova_add_proto(<target> <proto file>)
# Generates the C++ classes of one .proto with protoc and compiles them into
# <target>. For tests and benchmarks only: the library itself has no
# generated classes (it reads and writes fields with its own codec).
function(nerova_add_proto target proto)
  find_package(Protobuf REQUIRED)
  get_filename_component(proto_dir ${proto} DIRECTORY)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/proto_gen/${target})
  file(MAKE_DIRECTORY ${out_dir})
  protobuf_generate(TARGET ${target} LANGUAGE cpp PROTOS ${proto}
                    IMPORT_DIRS ${proto_dir} PROTOC_OUT_DIR ${out_dir} OUT_VAR generated)
  # Generated code is not ours to keep warning-free.
  set_source_files_properties(${generated} PROPERTIES COMPILE_OPTIONS "-w")
  # protoc's output keeps the proto's folder relative to this CMakeLists.
  file(RELATIVE_PATH rel_dir ${CMAKE_CURRENT_SOURCE_DIR} ${proto_dir})
  target_include_directories(${target} PRIVATE ${out_dir} ${out_dir}/${rel_dir})
  target_link_libraries(${target} PRIVATE protobuf::libprotobuf-lite)
endfunction()
