-- The hash of each installation's own secret (see docs/server.md); NULL for
-- players whose game has not sent one yet.
ALTER TABLE users ADD COLUMN secret_hash TEXT;

-- /healthz writes this row: the check fails when a write cannot commit.
CREATE TABLE health (
  id INTEGER PRIMARY KEY,
  checked_at BIGINT NOT NULL
);
