# A throwaway PostgreSQL cluster for the tests that need one (scripts/pg-cluster): CTest
# starts it before the first of them and stops it after the last. The tests read its
# URL from ZELMORA_TEST_PG_URL_FILE (or ZELMORA_TEST_PG_URL, when a caller runs the
# binary under `scripts/pg-cluster run`).
set(ZELMORA_PG_STATE "${PROJECT_BINARY_DIR}/pg-cluster")
add_test(NAME postgres_cluster_start COMMAND "${PROJECT_SOURCE_DIR}/scripts/pg-cluster" start "${ZELMORA_PG_STATE}")
add_test(NAME postgres_cluster_stop COMMAND "${PROJECT_SOURCE_DIR}/scripts/pg-cluster" stop "${ZELMORA_PG_STATE}")
set_tests_properties(postgres_cluster_start PROPERTIES FIXTURES_SETUP zelmora_pg TIMEOUT 120)
set_tests_properties(postgres_cluster_stop PROPERTIES FIXTURES_CLEANUP zelmora_pg TIMEOUT 60)
