-- Players, their balances and daily quotas. Balances are integers: cash in
-- cents, gold in coins. The CHECKs make a negative balance impossible even
-- if a code path forgot to test for it.
CREATE TABLE users (
  id {{ID}},
  device_udid TEXT NOT NULL UNIQUE,
  created_at BIGINT NOT NULL,
  last_login_at BIGINT NOT NULL,
  cash_cents BIGINT NOT NULL DEFAULT 0 CHECK (cash_cents >= 0),
  gold BIGINT NOT NULL DEFAULT 0 CHECK (gold >= 0),
  packets_opened BIGINT NOT NULL DEFAULT 0,
  packet_waiting INTEGER NOT NULL DEFAULT 0,
  next_offer_at BIGINT NOT NULL DEFAULT 0,
  quota_day BIGINT NOT NULL DEFAULT 0,
  packets_today INTEGER NOT NULL DEFAULT 0,
  bubbles_today INTEGER NOT NULL DEFAULT 0,
  spins_today INTEGER NOT NULL DEFAULT 0,
  gold_entries_today INTEGER NOT NULL DEFAULT 0,
  gold_list TEXT NOT NULL DEFAULT '[]',
  app_version TEXT NOT NULL DEFAULT '',
  game_package TEXT NOT NULL DEFAULT '',
  channel_id TEXT NOT NULL DEFAULT ''
);

-- One row per balance change: the balance of a currency always equals the
-- sum of its rows.
CREATE TABLE ledger (
  id {{ID}},
  user_id BIGINT NOT NULL REFERENCES users(id),
  currency TEXT NOT NULL CHECK (currency IN ('cash', 'gold')),
  kind TEXT NOT NULL,
  amount BIGINT NOT NULL,
  balance_after BIGINT NOT NULL CHECK (balance_after >= 0),
  created_at BIGINT NOT NULL,
  request_ref TEXT NOT NULL
);
CREATE INDEX ledger_by_user ON ledger (user_id, currency);
-- A rejected withdrawal is refunded once, whatever the admin retries.
CREATE UNIQUE INDEX ledger_one_refund ON ledger (request_ref) WHERE kind = 'withdrawal_refund';

-- Payout details live only here.
CREATE TABLE withdrawals (
  id {{ID}},
  order_id TEXT NOT NULL UNIQUE,
  user_id BIGINT NOT NULL REFERENCES users(id),
  currency TEXT NOT NULL CHECK (currency IN ('cash', 'gold')),
  amount BIGINT NOT NULL CHECK (amount > 0),
  status TEXT NOT NULL CHECK (status IN ('pending', 'paid', 'rejected')),
  account TEXT NOT NULL,
  phone TEXT NOT NULL,
  real_name TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  decided_at BIGINT
);
CREATE UNIQUE INDEX withdrawals_one_pending ON withdrawals (user_id) WHERE status = 'pending';
CREATE INDEX withdrawals_by_user ON withdrawals (user_id, id);

-- Analytics and error reports, as received.
CREATE TABLE reports (
  id {{ID}},
  kind TEXT NOT NULL,
  device TEXT NOT NULL,
  body TEXT NOT NULL,
  received_at BIGINT NOT NULL
);
